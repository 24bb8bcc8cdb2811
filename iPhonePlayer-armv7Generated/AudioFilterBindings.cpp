/*
 * Gives managed code its property access to the native reverb zone and audio filters through pairs
 * of free functions, one to read a value and one to change it. Apart from the chorus feedback
 * pair, a call brings a managed handle, which Self turns into the native component or raises on,
 * and only then is a field touched. The functions keep no state of their own; what a getter and
 * its setter share is the component behind the handle. They sit in an unnamed namespace and are
 * reached by registered name, so the registration function at the end has to run before managed
 * code uses these properties.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <cmath>

#include "Runtime/Audio/AudioFilters.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"

// The native halves of the managed reverb zone and the six filters. A zone
// setter stores the value, clamps it through the zone's check and applies
// the zone to the kit; a filter setter stores it unchanged and pushes all
// the filter's settings to its unit.
namespace
{
// Turns a managed handle into a reference to its native T. The class ID is taken from T, so the
// caller's template argument decides which class the handle has to belong to. Failure leaves by a
// raise and not by a return value, which is why callers use the result without a null test.
template <class T> T& Self(ScriptingObjectPtr self)
{
    // The static_cast makes no run-time check of its own; it is right because the class ID passed
    // in the same expression belongs to the same T.
    return *static_cast<T*>(ScriptingObjectToObjectOrThrow(self, T::GetClassIDStatic()));
}

// The getters read the field straight from the component and do not ask the kit. For a zone, that
// means the value as the last check left it, which need not be the value managed code wrote.
float AudioReverbZone_get_minDistance(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_MinDistance;
}
// Leaves the store, and whatever has to follow it, to the zone's own method, so there is no
// CheckConsistency or Apply here. The maximum distance and the preset take the same route; the
// other zone setters write the field themselves.
void AudioReverbZone_set_minDistance(ScriptingObjectPtr self, float value)
{
    Self<AudioReverbZone>(self).SetMinDistance(value);
}
float AudioReverbZone_get_maxDistance(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_MaxDistance;
}
void AudioReverbZone_set_maxDistance(ScriptingObjectPtr self, float value)
{
    Self<AudioReverbZone>(self).SetMaxDistance(value);
}
int AudioReverbZone_get_reverbPreset(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_ReverbPreset;
}
// The preset crosses as a plain int with no range test here, so a managed preset and its native
// counterpart have to keep the same number.
void AudioReverbZone_set_reverbPreset(ScriptingObjectPtr self, int value)
{
    Self<AudioReverbZone>(self).SetReverbPreset(value);
}
int AudioReverbZone_get_room(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_Room;
}
void AudioReverbZone_set_room(ScriptingObjectPtr self, int value)
{
    // Resolved once for all three steps below, and resolved first, so that a bad handle raises
    // before anything has been written. The other zone setters that write a field themselves have
    // this same shape.
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_Room = value;
    // Has to stand between the store and Apply. Run earlier, it would test the old value; run
    // after Apply, it would let the raw one reach the kit. A new zone property needs both calls in
    // this order.
    zone.CheckConsistency();
    zone.Apply();
}
int AudioReverbZone_get_roomHF(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_RoomHF;
}
void AudioReverbZone_set_roomHF(ScriptingObjectPtr self, int value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_RoomHF = value;
    zone.CheckConsistency();
    zone.Apply();
}
int AudioReverbZone_get_roomLF(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_RoomLF;
}
// Each setter applies the whole zone, so setting room, roomHF and roomLF in a row runs the check
// and Apply three times, and the in-between states are applied as well.
void AudioReverbZone_set_roomLF(ScriptingObjectPtr self, int value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_RoomLF = value;
    zone.CheckConsistency();
    zone.Apply();
}
int AudioReverbZone_get_reflections(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_Reflections;
}
void AudioReverbZone_set_reflections(ScriptingObjectPtr self, int value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_Reflections = value;
    zone.CheckConsistency();
    zone.Apply();
}
int AudioReverbZone_get_reverb(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_Reverb;
}
void AudioReverbZone_set_reverb(ScriptingObjectPtr self, int value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_Reverb = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_decayTime(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_DecayTime;
}
void AudioReverbZone_set_decayTime(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_DecayTime = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_decayHFRatio(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_DecayHFRatio;
}
void AudioReverbZone_set_decayHFRatio(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_DecayHFRatio = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_reflectionsDelay(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_ReflectionsDelay;
}
void AudioReverbZone_set_reflectionsDelay(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_ReflectionsDelay = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_reverbDelay(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_ReverbDelay;
}
void AudioReverbZone_set_reverbDelay(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_ReverbDelay = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_HFReference(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_HFReference;
}
// The capitals in HFReference are part of the managed name, because the registration macro builds
// its string from this spelling. The reverb filter writes its own property hfReference, so a
// search for one does not find the other unless case is ignored.
void AudioReverbZone_set_HFReference(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_HFReference = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_LFReference(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_LFReference;
}
void AudioReverbZone_set_LFReference(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_LFReference = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_roomRolloffFactor(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_RoomRolloffFactor;
}
void AudioReverbZone_set_roomRolloffFactor(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_RoomRolloffFactor = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_diffusion(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_Diffusion;
}
void AudioReverbZone_set_diffusion(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_Diffusion = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioReverbZone_get_density(ScriptingObjectPtr self)
{
    return Self<AudioReverbZone>(self).m_Density;
}
void AudioReverbZone_set_density(ScriptingObjectPtr self, float value)
{
    AudioReverbZone& zone = Self<AudioReverbZone>(self);
    zone.m_Density = value;
    zone.CheckConsistency();
    zone.Apply();
}
float AudioLowPassFilter_get_cutoffFrequency(ScriptingObjectPtr self)
{
    return Self<AudioLowPassFilter>(self).m_CutoffFrequency;
}
// The shape shared by the filter setters that write a field: resolve, store, push. No check stands
// between the last two, so an unusual cutoff such as -5 is written to the field as it came.
void AudioLowPassFilter_set_cutoffFrequency(ScriptingObjectPtr self, float value)
{
    AudioLowPassFilter& filter = Self<AudioLowPassFilter>(self);
    filter.m_CutoffFrequency = value;
    // Update takes no arguments and works from the fields, so the store has to come first; the
    // other way round, the unit would be given the previous cutoff.
    filter.Update();
}
float AudioLowPassFilter_get_lowpassResonaceQ(ScriptingObjectPtr self)
{
    return Self<AudioLowPassFilter>(self).m_LowpassResonanceQ;
}
// The spelling Resonace belongs to the name managed code binds to, since the registered string and
// this function name come from one macro argument. The field is spelled m_LowpassResonanceQ and
// can be renamed without touching the binding's name. The high-pass filter has the same pair of
// spellings.
void AudioLowPassFilter_set_lowpassResonaceQ(ScriptingObjectPtr self, float value)
{
    AudioLowPassFilter& filter = Self<AudioLowPassFilter>(self);
    filter.m_LowpassResonanceQ = value;
    filter.Update();
}
float AudioHighPassFilter_get_cutoffFrequency(ScriptingObjectPtr self)
{
    return Self<AudioHighPassFilter>(self).m_CutoffFrequency;
}
void AudioHighPassFilter_set_cutoffFrequency(ScriptingObjectPtr self, float value)
{
    AudioHighPassFilter& filter = Self<AudioHighPassFilter>(self);
    filter.m_CutoffFrequency = value;
    filter.Update();
}
float AudioHighPassFilter_get_highpassResonaceQ(ScriptingObjectPtr self)
{
    return Self<AudioHighPassFilter>(self).m_HighpassResonanceQ;
}
void AudioHighPassFilter_set_highpassResonaceQ(ScriptingObjectPtr self, float value)
{
    AudioHighPassFilter& filter = Self<AudioHighPassFilter>(self);
    filter.m_HighpassResonanceQ = value;
    filter.Update();
}
float AudioDistortionFilter_get_distortionLevel(ScriptingObjectPtr self)
{
    return Self<AudioDistortionFilter>(self).m_DistortionLevel;
}
void AudioDistortionFilter_set_distortionLevel(ScriptingObjectPtr self, float value)
{
    AudioDistortionFilter& filter = Self<AudioDistortionFilter>(self);
    filter.m_DistortionLevel = value;
    filter.Update();
}
float AudioEchoFilter_get_delay(ScriptingObjectPtr self)
{
    // The field is unsigned, and a float holds every whole number exactly only up to 16777216, so
    // a large delay can come back rounded: a stored 4294967295 reads as 4294967296.0.
    return (float)Self<AudioEchoFilter>(self).m_Delay;
}
// Held as a whole number: the fraction is dropped, negatives and NaN are 0.
void AudioEchoFilter_set_delay(ScriptingObjectPtr self, float value)
{
    AudioEchoFilter& filter = Self<AudioEchoFilter>(self);
    // Converting a float that does not fit in unsigned is undefined, so both ends are settled
    // before the cast. 250.9 becomes 250, and 0.7 fails the first test and becomes 0. NaN fails it
    // too; turned round to value < 1.0f, the test would send NaN on to the cast. The upper
    // constant rounds to 4294967296.0 as a float, so 5e9 is held at 4294967295, while the next
    // float down, 4294967040, goes through the cast and fits.
    filter.m_Delay = value >= 1.0f ? (value >= 4294967295.0f ? 4294967295u : (unsigned)value) : 0u;
    filter.Update();
}
float AudioEchoFilter_get_decayRatio(ScriptingObjectPtr self)
{
    return Self<AudioEchoFilter>(self).m_DecayRatio;
}
void AudioEchoFilter_set_decayRatio(ScriptingObjectPtr self, float value)
{
    AudioEchoFilter& filter = Self<AudioEchoFilter>(self);
    filter.m_DecayRatio = value;
    filter.Update();
}
float AudioEchoFilter_get_dryMix(ScriptingObjectPtr self)
{
    return Self<AudioEchoFilter>(self).m_DryMix;
}
void AudioEchoFilter_set_dryMix(ScriptingObjectPtr self, float value)
{
    AudioEchoFilter& filter = Self<AudioEchoFilter>(self);
    filter.m_DryMix = value;
    filter.Update();
}
float AudioEchoFilter_get_wetMix(ScriptingObjectPtr self)
{
    return Self<AudioEchoFilter>(self).m_WetMix;
}
void AudioEchoFilter_set_wetMix(ScriptingObjectPtr self, float value)
{
    AudioEchoFilter& filter = Self<AudioEchoFilter>(self);
    filter.m_WetMix = value;
    filter.Update();
}
float AudioChorusFilter_get_dryMix(ScriptingObjectPtr self)
{
    return Self<AudioChorusFilter>(self).m_DryMix;
}
void AudioChorusFilter_set_dryMix(ScriptingObjectPtr self, float value)
{
    AudioChorusFilter& filter = Self<AudioChorusFilter>(self);
    filter.m_DryMix = value;
    filter.Update();
}
float AudioChorusFilter_get_wetMix1(ScriptingObjectPtr self)
{
    return Self<AudioChorusFilter>(self).m_WetMix1;
}
// The three wet mixes are separate fields with a setter each. Changing all three means three
// pushes, and the first still carries the old values of the other two.
void AudioChorusFilter_set_wetMix1(ScriptingObjectPtr self, float value)
{
    AudioChorusFilter& filter = Self<AudioChorusFilter>(self);
    filter.m_WetMix1 = value;
    filter.Update();
}
float AudioChorusFilter_get_wetMix2(ScriptingObjectPtr self)
{
    return Self<AudioChorusFilter>(self).m_WetMix2;
}
void AudioChorusFilter_set_wetMix2(ScriptingObjectPtr self, float value)
{
    AudioChorusFilter& filter = Self<AudioChorusFilter>(self);
    filter.m_WetMix2 = value;
    filter.Update();
}
float AudioChorusFilter_get_wetMix3(ScriptingObjectPtr self)
{
    return Self<AudioChorusFilter>(self).m_WetMix3;
}
void AudioChorusFilter_set_wetMix3(ScriptingObjectPtr self, float value)
{
    AudioChorusFilter& filter = Self<AudioChorusFilter>(self);
    filter.m_WetMix3 = value;
    filter.Update();
}
float AudioChorusFilter_get_delay(ScriptingObjectPtr self)
{
    return Self<AudioChorusFilter>(self).m_Delay;
}
// Stays a float all the way, unlike the echo delay: 12.5 is stored as 12.5, and no lower bound is
// set here, so a negative delay is stored as well.
void AudioChorusFilter_set_delay(ScriptingObjectPtr self, float value)
{
    AudioChorusFilter& filter = Self<AudioChorusFilter>(self);
    filter.m_Delay = value;
    filter.Update();
}
float AudioChorusFilter_get_rate(ScriptingObjectPtr self)
{
    return Self<AudioChorusFilter>(self).m_Rate;
}
void AudioChorusFilter_set_rate(ScriptingObjectPtr self, float value)
{
    AudioChorusFilter& filter = Self<AudioChorusFilter>(self);
    filter.m_Rate = value;
    filter.Update();
}
float AudioChorusFilter_get_depth(ScriptingObjectPtr self)
{
    return Self<AudioChorusFilter>(self).m_Depth;
}
void AudioChorusFilter_set_depth(ScriptingObjectPtr self, float value)
{
    AudioChorusFilter& filter = Self<AudioChorusFilter>(self);
    filter.m_Depth = value;
    filter.Update();
}
// Not supported: neither call resolves the filter.
float AudioChorusFilter_get_feedback(ScriptingObjectPtr)
{
    // A constant and not a field, so the result is 0 whatever was set before. A handle that makes
    // the other chorus properties raise gives 0 here too.
    return 0.0f;
}
// The value is dropped and no Update follows. The function still has to exist, because feedback is
// registered through the same macro as the other properties, and that macro names both a getter
// and a setter.
void AudioChorusFilter_set_feedback(ScriptingObjectPtr, float) {}
int AudioReverbFilter_get_reverbPreset(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_ReverbPreset;
}
// The one filter setter that passes its value to a method of the filter instead of writing the
// field here, so no Update follows in this binding. Writing m_ReverbPreset directly would bypass
// that method.
void AudioReverbFilter_set_reverbPreset(ScriptingObjectPtr self, int value)
{
    Self<AudioReverbFilter>(self).SetReverbPreset(value);
}
float AudioReverbFilter_get_dryLevel(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_DryLevel;
}
void AudioReverbFilter_set_dryLevel(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_DryLevel = value;
    filter.Update();
}
float AudioReverbFilter_get_room(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_Room;
}
// A float here, while the zone's room is an int, so a fraction such as -1000.5 survives in the
// filter. The zone and this filter share several property names but not always the type, and the
// registered name carries no type, so the managed declaration has to agree with the signature by
// itself.
void AudioReverbFilter_set_room(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_Room = value;
    filter.Update();
}
float AudioReverbFilter_get_roomHF(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_RoomHF;
}
void AudioReverbFilter_set_roomHF(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_RoomHF = value;
    filter.Update();
}
float AudioReverbFilter_get_roomRolloff(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_RoomRolloff;
}
void AudioReverbFilter_set_roomRolloff(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_RoomRolloff = value;
    filter.Update();
}
float AudioReverbFilter_get_decayTime(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_DecayTime;
}
void AudioReverbFilter_set_decayTime(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_DecayTime = value;
    filter.Update();
}
float AudioReverbFilter_get_decayHFRatio(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_DecayHFRatio;
}
void AudioReverbFilter_set_decayHFRatio(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_DecayHFRatio = value;
    filter.Update();
}
float AudioReverbFilter_get_reflectionsLevel(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_ReflectionsLevel;
}
void AudioReverbFilter_set_reflectionsLevel(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_ReflectionsLevel = value;
    filter.Update();
}
float AudioReverbFilter_get_reflectionsDelay(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_ReflectionsDelay;
}
void AudioReverbFilter_set_reflectionsDelay(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_ReflectionsDelay = value;
    filter.Update();
}
float AudioReverbFilter_get_reverbLevel(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_ReverbLevel;
}
// Building a reverb by hand takes a run of setters like this one, and each pushes all the
// settings, so the unit passes through mixed states until the last call.
void AudioReverbFilter_set_reverbLevel(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_ReverbLevel = value;
    filter.Update();
}
float AudioReverbFilter_get_reverbDelay(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_ReverbDelay;
}
void AudioReverbFilter_set_reverbDelay(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_ReverbDelay = value;
    filter.Update();
}
float AudioReverbFilter_get_diffusion(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_Diffusion;
}
void AudioReverbFilter_set_diffusion(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_Diffusion = value;
    filter.Update();
}
float AudioReverbFilter_get_density(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_Density;
}
void AudioReverbFilter_set_density(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_Density = value;
    filter.Update();
}
float AudioReverbFilter_get_hfReference(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_HFReference;
}
// Managed code sees hfReference, not the field's m_HFReference. The low counterpart is
// lFReference, with a small l and a capital F, so the case of each has to be kept exactly.
void AudioReverbFilter_set_hfReference(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_HFReference = value;
    filter.Update();
}
float AudioReverbFilter_get_roomLF(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_RoomLF;
}
void AudioReverbFilter_set_roomLF(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_RoomLF = value;
    filter.Update();
}
float AudioReverbFilter_get_lFReference(ScriptingObjectPtr self)
{
    return Self<AudioReverbFilter>(self).m_LFReference;
}
void AudioReverbFilter_set_lFReference(ScriptingObjectPtr self, float value)
{
    AudioReverbFilter& filter = Self<AudioReverbFilter>(self);
    filter.m_LFReference = value;
    filter.Update();
}
} // namespace

// Registers the getter and setter of one property. # turns an argument into text and ## joins the
// arguments into function names, so FILTER_CALLS(AudioEchoFilter, delay) ties
// "KorvaEngine.AudioEchoFilter::get_delay" to AudioEchoFilter_get_delay, and the setter likewise;
// a misspelt argument fails to compile. It expands to two statements, so it cannot serve as the
// unbraced body of an if, and the caller supplies the last semicolon.
#define FILTER_CALLS(Class, name)                                                                                      \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #Class "::get_" #name, Class##_get_##name);                        \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #Class "::set_" #name, Class##_set_##name)

// The one function here that is visible outside this source file. A new property needs its two
// functions and a line below; without the line the code still compiles, but the managed call finds
// no native function at run time. The lines may stand in any order, as no pair of class and
// property appears twice.
void RegisterAudioFilterInternalCalls()
{
    FILTER_CALLS(AudioReverbZone, minDistance);
    FILTER_CALLS(AudioReverbZone, maxDistance);
    FILTER_CALLS(AudioReverbZone, reverbPreset);
    FILTER_CALLS(AudioReverbZone, room);
    FILTER_CALLS(AudioReverbZone, roomHF);
    FILTER_CALLS(AudioReverbZone, roomLF);
    FILTER_CALLS(AudioReverbZone, decayTime);
    FILTER_CALLS(AudioReverbZone, decayHFRatio);
    FILTER_CALLS(AudioReverbZone, reflections);
    FILTER_CALLS(AudioReverbZone, reflectionsDelay);
    FILTER_CALLS(AudioReverbZone, reverb);
    FILTER_CALLS(AudioReverbZone, reverbDelay);
    FILTER_CALLS(AudioReverbZone, HFReference);
    FILTER_CALLS(AudioReverbZone, LFReference);
    FILTER_CALLS(AudioReverbZone, roomRolloffFactor);
    FILTER_CALLS(AudioReverbZone, diffusion);
    FILTER_CALLS(AudioReverbZone, density);
    FILTER_CALLS(AudioLowPassFilter, cutoffFrequency);
    FILTER_CALLS(AudioLowPassFilter, lowpassResonaceQ);
    FILTER_CALLS(AudioHighPassFilter, cutoffFrequency);
    FILTER_CALLS(AudioHighPassFilter, highpassResonaceQ);
    FILTER_CALLS(AudioDistortionFilter, distortionLevel);
    FILTER_CALLS(AudioEchoFilter, delay);
    FILTER_CALLS(AudioEchoFilter, decayRatio);
    FILTER_CALLS(AudioEchoFilter, dryMix);
    FILTER_CALLS(AudioEchoFilter, wetMix);
    FILTER_CALLS(AudioChorusFilter, dryMix);
    FILTER_CALLS(AudioChorusFilter, wetMix1);
    FILTER_CALLS(AudioChorusFilter, wetMix2);
    FILTER_CALLS(AudioChorusFilter, wetMix3);
    FILTER_CALLS(AudioChorusFilter, delay);
    FILTER_CALLS(AudioChorusFilter, rate);
    FILTER_CALLS(AudioChorusFilter, depth);
    FILTER_CALLS(AudioChorusFilter, feedback);
    FILTER_CALLS(AudioReverbFilter, reverbPreset);
    FILTER_CALLS(AudioReverbFilter, dryLevel);
    FILTER_CALLS(AudioReverbFilter, room);
    FILTER_CALLS(AudioReverbFilter, roomHF);
    FILTER_CALLS(AudioReverbFilter, roomRolloff);
    FILTER_CALLS(AudioReverbFilter, decayTime);
    FILTER_CALLS(AudioReverbFilter, decayHFRatio);
    FILTER_CALLS(AudioReverbFilter, reflectionsLevel);
    FILTER_CALLS(AudioReverbFilter, reflectionsDelay);
    FILTER_CALLS(AudioReverbFilter, reverbLevel);
    FILTER_CALLS(AudioReverbFilter, reverbDelay);
    FILTER_CALLS(AudioReverbFilter, diffusion);
    FILTER_CALLS(AudioReverbFilter, density);
    FILTER_CALLS(AudioReverbFilter, hfReference);
    FILTER_CALLS(AudioReverbFilter, roomLF);
    FILTER_CALLS(AudioReverbFilter, lFReference);
}
