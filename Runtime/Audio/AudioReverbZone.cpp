#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

namespace
{
template <class T> T ClampedZoneValue(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

AudioReverbZone::AudioReverbZone(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    LoadPreset();
}

AudioReverbZone::~AudioReverbZone()
{
    ReleaseReverb();
    if (AudioManager* m = GetAudioManagerIfExists())
        m->RemoveReverbZone(*this);
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    LoadPreset();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = ClampedZoneValue(m_Room, -10000, 0);
    m_RoomHF = ClampedZoneValue(m_RoomHF, -10000, 0);
    m_RoomLF = ClampedZoneValue(m_RoomLF, -10000, 0);
    m_DecayTime = ClampedZoneValue(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampedZoneValue(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampedZoneValue(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampedZoneValue(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampedZoneValue(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampedZoneValue(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ClampedZoneValue(m_HFReference, 1000.0f, 20000.0f);
    m_RoomRolloffFactor = ClampedZoneValue(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampedZoneValue(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampedZoneValue(m_Density, 0.0f, 100.0f);
    m_LFReference = ClampedZoneValue(m_LFReference, 20.0f, 1000.0f);
}

ReverbProperties AudioReverbZone::GetProperties() const
{
    if (const ReverbProperties* row = GetAudioReverbPreset(m_ReverbPreset))
        return *row;
    // A number outside the table (negative or the user preset) selects the
    // zone's own settings.
    ReverbProperties p{};
    p.Instance = 0;
    p.Environment = -1;
    p.EnvDiffusion = 1.0f;
    p.Room = m_Room;
    p.RoomHF = m_RoomHF;
    p.RoomLF = m_RoomLF;
    p.DecayTime = m_DecayTime;
    p.DecayHFRatio = m_DecayHFRatio;
    p.DecayLFRatio = 1.0f;
    p.Reflections = m_Reflections;
    p.ReflectionsDelay = m_ReflectionsDelay;
    p.Reverb = m_Reverb;
    p.ReverbDelay = m_ReverbDelay;
    p.ModulationTime = 0.25f;
    p.ModulationDepth = 0.0f;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.Diffusion = m_Diffusion;
    p.Density = m_Density;
    p.Flags = 0x33f;
    return p;
}

void AudioReverbZone::LoadPreset()
{
    ReverbProperties p = GetProperties();
    m_Room = p.Room;
    m_RoomHF = p.RoomHF;
    m_RoomLF = p.RoomLF;
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_Reflections = p.Reflections;
    m_ReflectionsDelay = p.ReflectionsDelay;
    m_Reverb = p.Reverb;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::PostLoad(int mode)
{
    Super::PostLoad(mode);
    LoadPreset();
    Apply();
}

void AudioReverbZone::Apply()
{
    if (!m_KitReverb)
        return;
    Vector3f p;
    if (Korva::GameObject* go = GetGameObjectPtr())
        if (auto* t = static_cast<Transform*>(go->GetTransformPtr()))
            p = t->GetPosition();
    Vector position{p.x, p.y, p.z};
    m_KitReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    ReverbProperties props = GetProperties();
    m_KitReverb->setProperties(&props);
}

void AudioReverbZone::CreateReverb()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || !manager->HasSystem())
        return;
    if (!m_KitReverb)
    {
        Result r = manager->GetSystem()->createReverb(&m_KitReverb);
        if (r != kOK)
        {
            ErrorString(AudioKit::ResultText(r));
            m_KitReverb = nullptr;
            return;
        }
    }
    m_KitReverb->setActive(true);
    Apply();
    manager->GetSystem()->update();
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb)
        m_KitReverb->release();
    m_KitReverb = nullptr;
}

void AudioReverbZone::AddToManager()
{
    CreateReverb();
    GetAudioManager().AddReverbZone(*this);
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_KitReverb)
        m_KitReverb->setActive(false);
    GetAudioManager().RemoveReverbZone(*this);
}

void AudioReverbZone::Update()
{
    if (!m_KitReverb)
        return;
    Vector3f p;
    if (Korva::GameObject* go = GetGameObjectPtr())
        if (auto* t = static_cast<Transform*>(go->GetTransformPtr()))
            p = t->GetPosition();
    Vector position{p.x, p.y, p.z};
    m_KitReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::SetMinDistance(float d)
{
    m_MinDistance = d;
    CheckConsistency();
    Apply();
}

void AudioReverbZone::SetMaxDistance(float d)
{
    m_MaxDistance = d;
    CheckConsistency();
    Apply();
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    LoadPreset();
}
