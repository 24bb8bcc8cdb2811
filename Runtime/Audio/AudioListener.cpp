/*
 * Gives the kit the listener's position, velocity and axes, and runs the effect groups through the
 * filters on its game object. The component enters itself with the audio manager, which then calls
 * Update and FixedUpdate; the velocity mode decides which of the two does the work. Velocity comes
 * from the distance to the position kept from the step before.
 */
#include "Runtime/Audio/AudioListener.h"

#include <cmath>

#include "Runtime/Audio/AudioComponentSupport.h"
#include "Runtime/Audio/AudioFilters.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

namespace
{
// Scales the transformed axis to length 1: (0, 0, 2) gives (0, 0, 1). One of 0.00001 or shorter
// gives the zero vector instead of a division by almost nothing.
Vector Direction(const Transform& t, const Vector3f& axis)
{
    Vector3f d = t.TransformDirection(axis);
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.00001f)
        return Vector{d.x / length, d.y / length, d.z / length};
    return Vector{0, 0, 0};
}
} // namespace

AudioListener::AudioListener(MemLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

void AudioListener::InitializeClass()
{
    RegisterMessageHandler(
        GetClassIDStatic(), kDidAddComponent,
        [](Object* receiver, int, MessageArgument&)
        {
            auto* listener = static_cast<AudioListener*>(receiver);
            // A listener not yet added gets its filters later, from AddToManager.
            if (listener->IsAddedToManager())
                listener->AttachFilters();
        },
        kDidAddComponent.parameterClassID);
}

AudioListener::~AudioListener()
{
    if (AudioManager* m = GetAudioManagerIfExists())
        m->RemoveListener(*this);
}

void AudioListener::AddToManager()
{
    // Without this start value the first step would measure a jump from an old position and report
    // a false velocity.
    if (Transform* t = AudioTransformOf(*this))
        m_LastPosition = t->GetPosition();
    GetAudioManager().AddListener(*this);
    AttachFilters();
}

// The filters of the listener's game object process all effect-group sound.
void AudioListener::AttachFilters()
{
    AudioManager* manager = GetAudioManagerIfExists();
    Korva::GameObject* go = GetGameObjectPtr();
    if (!manager || !go || !manager->GetChannelGroupFXIgnoreVolume())
        return;
    std::vector<DSP*> dsps;
    CollectFilterDSPs(*go, dsps);
    for (DSP* dsp : dsps)
    {
        // Taken out first, so that a repeated call does not add a unit twice and the units go back
        // in component order.
        Result r = dsp->remove();
        if (r != kOK)
            ErrorString(AudioKit::ResultText(r));
        r = manager->GetChannelGroupFXIgnoreVolume()->addDSP(dsp);
        if (r != kOK)
            ErrorString(AudioKit::ResultText(r));
    }
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* m = GetAudioManagerIfExists())
        m->RemoveListener(*this);
}

// Turns mode 0 into a lasting choice: 1 (FixedUpdate) if the object or a parent has a rigidbody,
// else 2 (Update). A rigidbody added later changes nothing until the mode is set to 0 again.
void AudioListener::ResolveVelocityUpdateMode()
{
    if (m_VelocityUpdateMode != 0)
        return;
    m_VelocityUpdateMode = 2;
    for (Transform* t = AudioTransformOf(*this); t; t = t->GetFather())
        if (Korva::GameObject* go = t->GetGameObjectPtr(); go && go->FindComponentDerivedFrom(kAudioRigidbodyClassID))
        {
            m_VelocityUpdateMode = 1;
            break;
        }
}

void AudioListener::Update()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* t = AudioTransformOf(*this);
    AudioManager* manager = GetAudioManagerIfExists();
    if (!t || !manager)
        return;
    Vector3f p = t->GetPosition();
    float inv = GetTimeManagerPtr() ? GetTimeManagerPtr()->GetInvDeltaTime() : 0.0f;
    Vector position{p.x, p.y, p.z};
    // Distance times steps per second: from x = 1 to x = 1.5 with inv = 50 gives 25. Without a
    // time manager inv, and so the velocity, is 0.
    Vector velocity{(p.x - m_LastPosition.x) * inv, (p.y - m_LastPosition.y) * inv, (p.z - m_LastPosition.z) * inv};
    Vector up = Direction(*t, Vector3f(0, 1, 0)), forward = Direction(*t, Vector3f(0, 0, 1));
    manager->SetListenerAttributes(position, velocity, up, forward);
    m_LastPosition = p;
}
