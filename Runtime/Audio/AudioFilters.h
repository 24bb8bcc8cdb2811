/*
 * Declares the filter components that can sit on a game object and how their settings are stored.
 * The base class holds one kit unit and the type it is made from; the six classes derived from it
 * add settings and override Update, Reset and CheckConsistency. Each Transfer runs the one of its
 * base class first and then passes its own settings by name. CollectFilterDSPs gathers the units
 * of one game object, and the audio manager makes every filter release its unit before it closes
 * the kit.
 */
#pragma once

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

// Base of the built-in filter components: owns one kit DSP unit of a fixed
// type, created on demand, bypassed while the component is disabled or its
// game object inactive, released with the component.
class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour, 181, "AudioFilter", true)
public:
    AudioFilter(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~AudioFilter() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    // The unit, created first when missing (none for type 65536 or
    // without an audio system).
    AudioKit::DSP* GetOrCreateDSP();
    // Null until GetOrCreateDSP has made the unit. The component stays the owner, so a caller must
    // not release the unit or keep the pointer past ReleaseDSP.
    AudioKit::DSP* GetDSP() const { return m_DSP; }
    // CloseAudioSystem in the audio manager calls this on every filter before it closes the kit. A
    // unit made after a reload is a new one, so pointers taken earlier are stale.
    void ReleaseDSP();
    // Pushes every sent setting to the unit, in parameter order.
    void Update() override {}

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
    // Starts at the type that gives no unit, so a derived class has to set its own before
    // GetOrCreateDSP can create anything. It is not transferred: code must set it, loaded data
    // cannot.
    int m_DSPType = 65536;
    AudioKit::DSP* m_DSP = nullptr;
};

// Adds nothing to the base's data: m_DSPType and m_DSP are runtime state and stay out of what is
// stored.
template <class TransferFunction> void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Stores a curve besides its two numbers, the one setting in these classes that is not a plain
// number.
class AudioLowPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter, 169, "AudioLowPassFilter", false)
public:
    AudioLowPassFilter(MemLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()
    void Update() override;
    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
    AnimationCurve m_LowpassLevelCustomCurve;
};

// Has an m_CutoffFrequency of its own, separate from the low-pass filter's, so code that holds
// just an AudioFilter can reach neither.
class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter, 165, "AudioHighPassFilter", false)
public:
    AudioHighPassFilter(MemLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()
    void Update() override;
    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter, 168, "AudioEchoFilter", false)
public:
    AudioEchoFilter(MemLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()
    void Update() override;
    // A whole number without sign, unlike the chorus filter's float of the same name: assigning -1
    // here would give 4294967295.
    unsigned m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_WetMix = 1.0f;
    float m_DryMix = 1.0f;
};

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter, 170, "AudioDistortionFilter", false)
public:
    AudioDistortionFilter(MemLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()
    void Update() override;
    float m_DistortionLevel = 0.5f;
};

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter, 166, "AudioChorusFilter", false)
public:
    AudioChorusFilter(MemLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()
    void Update() override;
    float m_DryMix = 0.5f, m_WetMix1 = 0.5f, m_WetMix2 = 0.5f, m_WetMix3 = 0.5f;
    float m_Delay = 40.0f, m_Rate = 0.8f, m_Depth = 0.03f;
};

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter, 164, "AudioReverbFilter", false)
public:
    AudioReverbFilter(MemLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()
    void Update() override;
    void SetReverbPreset(int preset);
    void ApplyPreset();
    // Transfer visits these fifteen values in the order declared, then m_ReverbPreset. A member
    // added without a line there would not be stored.
    float m_DryLevel = 0.0f, m_Room = 0.0f, m_RoomHF = 0.0f, m_RoomRolloff = 10.0f;
    float m_DecayTime = 1.0f, m_DecayHFRatio = 0.5f, m_ReflectionsLevel = -10000.0f, m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f, m_Diffusion = 100.0f, m_Density = 100.0f, m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f, m_LFReference = 250.0f, m_ReflectionsDelay = 0.0f;
    int m_ReverbPreset = 27;
};

// One template serves reading and writing, so the order of these lines is the order of the values
// in both directions. Keep the call to Super first, as in the other filters.
template <class TransferFunction> void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // The name passed here has no m_ prefix, unlike the field and the other settings. Tidying it
    // would change the name that each transfer function sees for this curve.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}
template <class TransferFunction> void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}
template <class TransferFunction> void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}
template <class TransferFunction> void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}
template <class TransferFunction> void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}
template <class TransferFunction> void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    // Goes along with the fifteen values, not in place of them, so an object carries both the
    // preset number and the values themselves.
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

// The filters' units on a game object, in component order (created when
// missing); used by sources (their wet group) and listeners.
void CollectFilterDSPs(Korva::GameObject& gameObject, std::vector<AudioKit::DSP*>& out, bool create = true);
