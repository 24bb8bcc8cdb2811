#pragma once

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

// One kit 3D reverb in the scene: full inside the minimum distance, fading
// out towards the maximum.
class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour, 167, "AudioReverbZone", false)
public:
    AudioReverbZone(MemLabel label, ObjectCreationMode mode);
    ~AudioReverbZone() override;
    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    void Update() override;
    void CreateReverb();
    void ReleaseReverb();
    void Apply();
    void SetMinDistance(float d);
    void SetMaxDistance(float d);
    void SetReverbPreset(int preset);
    AudioKit::Reverb* GetKitReverb() const { return m_KitReverb; }
    // The record of the current preset (the table row, or the user record).
    AudioKit::ReverbProperties GetProperties() const;

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = -1000;
    int m_RoomHF = -100;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_LFReference = 250.0f;
    int m_RoomLF = 0;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void LoadPreset();
    AudioKit::Reverb* m_KitReverb = nullptr;
};

template <class TransferFunction> void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
