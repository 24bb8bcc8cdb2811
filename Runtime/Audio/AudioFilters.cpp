/*
 * Turns sound filter components into DSP units of the audio kit and keeps each unit's parameters
 * in step with the component's fields. The base class owns one unit in m_DSP, made on demand and
 * switched through its bypass flag as the component joins or leaves the manager. Each concrete
 * filter picks a unit type in its constructor, limits its fields in CheckConsistency and sends
 * them by parameter index in Update. Field changes reach the sound only through Update, and a
 * newly made unit needs one too. CollectFilterDSPs gathers the units of a whole game object,
 * script behaviours included.
 */
#include "Runtime/Audio/AudioFilters.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

namespace
{
// The value and both limits must have the same type T, hence 10u and 5000u for the echo delay.
// With limits 10 and 22000, a cutoff of 30000 becomes 22000 and one of 3 becomes 10.
template <class T> void ClampFilterValue(T& v, T lo, T hi)
{
    v = v < lo ? lo : (v > hi ? hi : v);
}
// Ignores a null unit, so every Update can run before the unit exists; the values stay in the
// component's fields until a later Update sends them.
void Set(DSP* dsp, int index, float value)
{
    if (dsp)
        dsp->setParameter(index, value);
}
} // namespace

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

// Makes the unit on first use and returns the same one afterwards. The type 65536 stops creation.
// Without an audio system, or when the kit refuses, it returns null and stores nothing, so the
// next call tries again.
DSP* AudioFilter::GetOrCreateDSP()
{
    if (m_DSP || m_DSPType == 65536)
        return m_DSP;
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || !manager->HasSystem())
        return nullptr;
    DSP* dsp = nullptr;
    if (manager->GetSystem()->createDSPByType(m_DSPType, &dsp) != kOK)
        return nullptr;
    m_DSP = dsp;
    // A unit can be made while its filter is disabled or its object inactive, through
    // CollectFilterDSPs for example, so it starts bypassed in that case.
    m_DSP->setBypass(!(GetEnabled() && IsGameObjectActive()));
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP)
        m_DSP->release();
    // Clearing the pointer makes a second release harmless and lets GetOrCreateDSP build a new
    // unit.
    m_DSP = nullptr;
}

void AudioFilter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    Update();
}

// The order matters: a new unit holds the kit's defaults, so Update sends the component's values
// before the bypass is lifted.
void AudioFilter::AddToManager()
{
    GetOrCreateDSP();
    Update();
    if (m_DSP)
        m_DSP->setBypass(false);
}

// The unit is only bypassed, not released, so it keeps its parameters and can be switched on again
// cheaply.
void AudioFilter::RemoveFromManager()
{
    if (m_DSP)
        m_DSP->setBypass(true);
}

// Appends to `out` in component order without clearing it first. With `create` false only units
// that already exist are gathered; components that yield none are skipped. Bypassed units are
// included.
void CollectFilterDSPs(Korva::GameObject& gameObject, std::vector<DSP*>& out, bool create)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Korva::Component* c = gameObject.GetComponentPtrAtIndex(i);
        if (!c)
            continue;
        DSP* dsp = nullptr;
        if (c->IsDerivedFrom(AudioFilter::GetClassIDStatic()))
            dsp = create ? static_cast<AudioFilter*>(c)->GetOrCreateDSP() : static_cast<AudioFilter*>(c)->GetDSP();
        else if (c->IsScriptBehaviour())
        {
            auto* behaviour = static_cast<MonoBehaviour*>(c);
            dsp = static_cast<DSP*>(create ? behaviour->GetAudioFilterDSP() : behaviour->GetExistingAudioFilterDSP());
        }
        if (dsp)
            out.push_back(dsp);
    }
}

AudioLowPassFilter::AudioLowPassFilter(MemLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = kDSPTypeLowPass;
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    m_LowpassLevelCustomCurve.GetKeys().clear();
    m_LowpassLevelCustomCurve.ResetCaches();
    // Runs after the cutoff is set and the curve emptied, since it rebuilds the curve's single key
    // from that cutoff: 1 - 5000 / 22000, about 0.773.
    CheckConsistency();
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampFilterValue(m_CutoffFrequency, 10.0f, 22000.0f);
    ClampFilterValue(m_LowpassResonanceQ, 1.0f, 10.0f);
    // Only an empty curve is filled, so existing keys are kept. The cutoff is already clamped
    // here, which holds the new key's value between 0 and just under 1.
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
    {
        m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
        m_LowpassLevelCustomCurve.ResetCaches();
    }
}

void AudioLowPassFilter::Update()
{
    Set(m_DSP, 0, m_CutoffFrequency);
    Set(m_DSP, 1, m_LowpassResonanceQ);
}

AudioHighPassFilter::AudioHighPassFilter(MemLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = kDSPTypeHighPass;
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampFilterValue(m_CutoffFrequency, 10.0f, 22000.0f);
    ClampFilterValue(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    Set(m_DSP, 0, m_CutoffFrequency);
    Set(m_DSP, 1, m_HighpassResonanceQ);
}

AudioEchoFilter::AudioEchoFilter(MemLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = kDSPTypeEcho;
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = m_DryMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampFilterValue(m_Delay, 10u, 5000u);
    ClampFilterValue(m_DecayRatio, 0.0f, 1.0f);
    ClampFilterValue(m_WetMix, 0.0f, 1.0f);
    ClampFilterValue(m_DryMix, 0.0f, 1.0f);
}

// Parameter 2 is not sent, so the unit keeps its own value there. Dry goes to 3 and wet to 4.
void AudioEchoFilter::Update()
{
    Set(m_DSP, 0, (float)m_Delay);
    Set(m_DSP, 1, m_DecayRatio);
    Set(m_DSP, 3, m_DryMix);
    Set(m_DSP, 4, m_WetMix);
}

AudioDistortionFilter::AudioDistortionFilter(MemLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = kDSPTypeDistortion;
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampFilterValue(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    Set(m_DSP, 0, m_DistortionLevel);
}

AudioChorusFilter::AudioChorusFilter(MemLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = kDSPTypeChorus;
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Looping over addresses lets the clamp change the members themselves; the depth shares the 0
    // to 1 range of the mixes.
    for (float* f : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth})
        ClampFilterValue(*f, 0.0f, 1.0f);
    ClampFilterValue(m_Delay, 0.1f, 100.0f);
    ClampFilterValue(m_Rate, 0.0f, 20.0f);
}

// The unit's feedback (parameter 7) keeps its own default.
void AudioChorusFilter::Update()
{
    Set(m_DSP, 0, m_DryMix);
    Set(m_DSP, 1, m_WetMix1);
    Set(m_DSP, 2, m_WetMix2);
    Set(m_DSP, 3, m_WetMix3);
    Set(m_DSP, 4, m_Delay);
    Set(m_DSP, 5, m_Rate);
    Set(m_DSP, 6, m_Depth);
}

AudioReverbFilter::AudioReverbFilter(MemLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = kDSPTypeSFXReverb;
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = m_Room = m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbPreset = 27;
}

// The reflections delay has no range here.
void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    for (float* f : {&m_DryLevel, &m_Room, &m_RoomHF, &m_RoomRolloff, &m_RoomLF})
        ClampFilterValue(*f, -10000.0f, 0.0f);
    ClampFilterValue(m_DecayTime, 0.1f, 20.0f);
    ClampFilterValue(m_DecayHFRatio, 0.1f, 2.0f);
    ClampFilterValue(m_ReflectionsLevel, -10000.0f, 1000.0f);
    ClampFilterValue(m_ReverbLevel, -10000.0f, 2000.0f);
    ClampFilterValue(m_ReverbDelay, 0.0f, 0.1f);
    ClampFilterValue(m_Diffusion, 0.0f, 100.0f);
    ClampFilterValue(m_Density, 0.0f, 100.0f);
    ClampFilterValue(m_HFReference, 20.0f, 20000.0f);
    ClampFilterValue(m_LFReference, 20.0f, 10000.0f);
}

// Overwrites twelve fields from the preset's table entry; the dry level and the reflections delay
// are not among them. A preset with no entry leaves all fields as they are, so after a switch to
// one the previous preset's values remain as a starting point.
void AudioReverbFilter::ApplyPreset()
{
    const ReverbProperties* p = GetAudioReverbPreset(m_ReverbPreset);
    if (!p)
        return;
    m_Room = (float)p->Room;
    m_RoomHF = (float)p->RoomHF;
    m_RoomLF = (float)p->RoomLF;
    m_ReflectionsLevel = (float)p->Reflections;
    m_ReverbLevel = (float)p->Reverb;
    m_DecayTime = p->DecayTime;
    m_DecayHFRatio = p->DecayHFRatio;
    m_ReverbDelay = p->ReverbDelay;
    m_HFReference = p->HFReference;
    m_LFReference = p->LFReference;
    m_Diffusion = p->Diffusion;
    m_Density = p->Density;
}

void AudioReverbFilter::SetReverbPreset(int preset)
{
    m_ReverbPreset = preset;
    ApplyPreset();
    Update();
}

void AudioReverbFilter::Update()
{
    // Must come before the values are gathered. While the preset has a table entry, each Update
    // replaces edits to the fields that entry covers.
    ApplyPreset();
    // The position in this array is the unit's parameter index, so the order must not change: the
    // low-frequency room level is 12, between the two reference frequencies at 11 and 13.
    const float values[14] = {
        m_DryLevel,    m_Room,        m_RoomHF,    m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel, m_ReflectionsDelay,
        m_ReverbLevel, m_ReverbDelay, m_Diffusion, m_Density,   m_HFReference,  m_RoomLF,           m_LFReference};
    for (int i = 0; i < 14; ++i)
        Set(m_DSP, i, values[i]);
}
